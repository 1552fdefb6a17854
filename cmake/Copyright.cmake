# The package's machine-readable copyright file, made from LICENSE and
# res/THIRD-PARTY-NOTICES so that the texts have one home each.

# TEXT as the continuation lines of a control-style field: each line
# indented by one space, an empty line written " .".
function(tavrel_field_lines TEXT OUT)
  string(REGEX REPLACE "[ \t]+\n" "\n" _text "${TEXT}")
  string(REGEX REPLACE "^\n+|\n+$" "" _text "${_text}")
  string(REPLACE "\n" "\n " _text " ${_text}\n")
  # Two passes: the first leaves every second of several empty lines.
  foreach(_pass 1 2)
    string(REPLACE "\n \n" "\n .\n" _text "${_text}")
  endforeach()
  set(${OUT} "${_text}" PARENT_SCOPE)
endfunction()

# Writes OUTPUT; CONTACT is the project's maintainer address.
function(tavrel_write_copyright OUTPUT CONTACT)
  set(_license_file ${CMAKE_SOURCE_DIR}/LICENSE)
  set(_notices_file ${CMAKE_SOURCE_DIR}/res/THIRD-PARTY-NOTICES)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${_license_file} ${_notices_file})
  file(READ ${_license_file} _license)
  file(READ ${_notices_file} _notices)
  # LICENSE starts with its title and the copyright line; the field takes
  # the permission text after them.
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_license}")
  set(_holder "${CMAKE_MATCH_1}")
  if(_holder STREQUAL "")
    message(FATAL_ERROR "LICENSE has no copyright line")
  endif()
  string(FIND "${_license}" "Permission is hereby granted" _at)
  if(_at LESS 0)
    message(FATAL_ERROR "LICENSE has no permission text")
  endif()
  string(SUBSTRING "${_license}" ${_at} -1 _permission)
  tavrel_field_lines("${_permission}" _license_lines)
  tavrel_field_lines("${_notices}" _notice_lines)
  set(_text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tavrel 32
Upstream-Contact: ${CONTACT}
Comment:
${_notice_lines}
Files: *
Copyright: ${_holder}
License: Expat
${_license_lines}")
  # Written only when it changes, so the package is not rebuilt for nothing.
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${OUTPUT} "${_text}")
  endif()
endfunction()
