# The catalogues of the window program's texts. res/translations/*.ts are the
# translators' files; `cmake --build build --target update_translations`
# runs lupdate over the window folders to bring them up to date with the
# texts in the code. lrelease turns them into .qm files at every build, and
# tavrel_add_translations() builds those into a target.
find_program(TAVREL32_LUPDATE NAMES lupdate-qt6 lupdate HINTS /usr/lib/qt6/bin REQUIRED)
find_program(TAVREL32_LRELEASE NAMES lrelease-qt6 lrelease HINTS /usr/lib/qt6/bin REQUIRED)

file(GLOB TAVREL32_TS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/translations/*.ts)

# The languages lupdate keeps a catalogue of; a new one is started by
# adding it here and running update_translations.
set(TAVREL32_LANGUAGES "de" CACHE STRING "Languages of res/translations/tavrel32_<language>.ts")
set(_ts_all)
foreach(_lang IN LISTS TAVREL32_LANGUAGES)
  list(APPEND _ts_all ${CMAKE_SOURCE_DIR}/res/translations/tavrel32_${_lang}.ts)
endforeach()
# The folders whose texts the user sees in the window program.
set(_text_dirs mainwnd listui prefs scan about app)
list(TRANSFORM _text_dirs PREPEND ${CMAKE_SOURCE_DIR}/src/)
add_custom_target(update_translations
  COMMAND ${TAVREL32_LUPDATE} -silent -locations none -no-obsolete -I ${CMAKE_SOURCE_DIR}/src ${_text_dirs} -ts ${_ts_all}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)

# tavrel_add_translations(target [catalogue.ts...]): the .qm files of the
# catalogues (the program's own when none are named) go into the target as
# :/i18n/<name>.qm.
function(tavrel_add_translations target)
  set(_ts ${ARGN})
  if(NOT _ts)
    set(_ts ${TAVREL32_TS_FILES})
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_i18n)
  set(_qms)
  set(_body "<RCC><qresource prefix=\"/i18n\">\n")
  foreach(_t IN LISTS _ts)
    get_filename_component(_name ${_t} NAME_WE)
    set(_qm ${_dir}/${_name}.qm)
    add_custom_command(OUTPUT ${_qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
      COMMAND ${TAVREL32_LRELEASE} -silent ${_t} -qm ${_qm}
      DEPENDS ${_t} VERBATIM)
    list(APPEND _qms ${_qm})
    string(APPEND _body "  <file alias=\"${_name}.qm\">${_qm}</file>\n")
  endforeach()
  string(APPEND _body "</qresource></RCC>\n")
  set(_qrc ${_dir}/i18n.qrc)
  file(GENERATE OUTPUT ${_qrc} CONTENT "${_body}")
  set(_cpp ${_dir}/i18n.cpp)
  add_custom_command(OUTPUT ${_cpp}
    COMMAND Qt6::rcc --name ${target}_i18n -o ${_cpp} ${_qrc}
    DEPENDS ${_qrc} ${_qms} VERBATIM)
  set_source_files_properties(${_cpp} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${_cpp})
endfunction()
