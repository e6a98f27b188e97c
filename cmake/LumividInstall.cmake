# `cmake --install build/release --prefix <folder>` makes one self-contained application folder:
#   bin/lumivid        finds its own libraries through the rpath $ORIGIN/../lib
#   libexec/pivora-install   the kit's installer, which the updater starts at quit, and through
#                      which the launcher starts bin/lumivid (see app/shell/lumivid.desktop.in)
#   lib/               the shared libraries it needs that are not in the system's folders
#   app-info.json      id, name, version, update feed and the update signer's public key
#   share/applications, share/icons   the launcher and the icon (installed by app/CMakeLists.txt)
# The updater replaces this folder as a whole, so nothing of it may live elsewhere.

set(LUMIVID_APP_ID "app.lumivid.Lumivid" CACHE STRING "The application's id in app-info.json")
set(LUMIVID_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "The version app-info.json announces")
set(LUMIVID_UPDATE_FEED "" CACHE STRING "The https address of the update feed; empty: no updates")
set(LUMIVID_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Base64 of the raw Ed25519 public key that signs updates (pivora-make-update key prints it)")

# Kept out of the build folder's top: bin/.. of the built program is the build folder itself,
# and a build tree must never look like an installed folder the updater may replace.
configure_file(${PROJECT_SOURCE_DIR}/cmake/app-info.json.in ${PROJECT_BINARY_DIR}/install/app-info.json @ONLY)

set_target_properties(lumivid PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS lumivid RUNTIME_DEPENDENCY_SET lumivid_runtime RUNTIME DESTINATION bin)
# The kit's installer, which swaps this folder for an update after the program has ended. The
# README builds only the program before installing, so building it builds the installer too.
if(TARGET pivora-install)
  set_target_properties(pivora-install PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  add_dependencies(lumivid pivora-install)
  install(TARGETS pivora-install RUNTIME_DEPENDENCY_SET lumivid_runtime RUNTIME DESTINATION libexec)
endif()
install(FILES ${PROJECT_BINARY_DIR}/install/app-info.json DESTINATION .)
# Only libraries from outside the system's own folders travel with the application (none on a
# Debian system with the packages of scripts/install-deps.sh).
install(RUNTIME_DEPENDENCY_SET lumivid_runtime DESTINATION lib
  PRE_EXCLUDE_REGEXES "^ld-linux" "^linux-vdso"
  POST_EXCLUDE_REGEXES "^/lib/" "^/lib64/" "^/usr/lib/" "^/usr/lib64/" "^/usr/local/lib/")

