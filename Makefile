# One command each, on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts Lumivid
#   make test   installs what is missing, builds and runs every test under the address, leak
#               and undefined-behaviour sanitizers, then the threaded programs under the
#               thread sanitizer; warnings are errors in both builds
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-asan test-tsan test-release bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/app/lumivid

test: deps
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --preset asan -j $(JOBS)

test-tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --preset tsan -j $(JOBS)

test-release: build
	QT_QPA_PLATFORM=offscreen ctest --preset release -j $(JOBS)

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)

clean:
	rm -rf build
