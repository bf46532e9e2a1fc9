# cmake -DREGISTRATIONS=<file> -DHEADERS=<list file> -P registration_include_paths.cmake
#
# The QML type registrations name each header as moc reports it, by its bare file name. This
# writes each of the layer's headers there by its path from src instead ("ui/inbox/foo.h"), so
# that the layer compiles with the one include root.
file(READ "${HEADERS}" headers)
file(READ "${REGISTRATIONS}" text)
set(before "${text}")
foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    string(REPLACE "#include <${name}>" "#include <${header}>" text "${text}")
endforeach()
if(NOT text STREQUAL before)
    file(WRITE "${REGISTRATIONS}" "${text}")
endif()
