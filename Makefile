# One command each, on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts Lumivid
#   make test   installs what is missing, builds and runs every test under the address, leak
#               and undefined-behaviour sanitizers, then the threaded programs under the
#               thread sanitizer; warnings are errors in both builds. It prints the time each
#               half took to build and to run at the end.
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-asan test-tsan build-asan check-asan build-tsan check-tsan test-release bench clean

deps:
	bash scripts/install-deps.sh

# The application alone: its tests are built by the test targets, not on the way to running it.
build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target lumivid

run: build
	./build/release/app/lumivid

test: deps
	bash scripts/run-tests.sh

test-asan: build-asan
	$(MAKE) check-asan

test-tsan: build-tsan
	$(MAKE) check-tsan

build-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

check-asan:
	QT_QPA_PLATFORM=offscreen ctest --preset asan -j $(JOBS)

build-tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

check-tsan:
	QT_QPA_PLATFORM=offscreen ctest --preset tsan -j $(JOBS)

test-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --preset release -j $(JOBS)

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)

clean:
	rm -rf build
