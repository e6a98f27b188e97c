# Run by `cmake --install` (app/CMakeLists.txt sets LUMIVID_ENTRY_TEMPLATE): writes the launcher
# entry share/applications/lumivid.desktop, naming the folder being installed and its icon by
# their full paths, known only now (the updater points them at the installed folder again after
# an update).
set(_prefix "${CMAKE_INSTALL_PREFIX}")

# The folder is a quoted word of Exec, which is a string value: \ " ` and $ take a backslash for
# the quoting, then every backslash is doubled for the value; % is doubled so that no launcher
# reads it as a field code.
set(_folder "${_prefix}")
string(REPLACE "\\" "\\\\\\\\" _folder "${_folder}")
string(REPLACE "\"" "\\\\\"" _folder "${_folder}")
string(REPLACE "`" "\\\\`" _folder "${_folder}")
string(REPLACE "$" "\\\\$" _folder "${_folder}")
string(REPLACE "%" "%%" _folder "${_folder}")
# Icon is a plain string value: only the backslash is escaped.
set(_icon "${_prefix}/share/icons/hicolor/256x256/apps/lumivid.png")
string(REPLACE "\\" "\\\\" _icon "${_icon}")

file(READ "${LUMIVID_ENTRY_TEMPLATE}" _entry)
string(REPLACE "@LUMIVID_FOLDER@" "${_folder}" _entry "${_entry}")
string(REPLACE "@LUMIVID_ICON@" "${_icon}" _entry "${_entry}")
set(_path "$ENV{DESTDIR}${_prefix}/share/applications/lumivid.desktop")
file(WRITE "${_path}" "${_entry}")
message(STATUS "Installing: ${_path}")
