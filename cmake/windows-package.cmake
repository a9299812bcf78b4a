# What a Windows user gets, laid out by `cmake --install` (./dev
# package-windows zips it and wraps it in an installer): the two programs,
# the Qt DLLs with the compiler's run-time DLLs they load, the Qt plugins the
# desktop program loads, Qt's own texts in Chinese, qt.conf, and a read-me.
# The desktop program in the build tree gets the same beside it, so that it
# starts there as it does installed, whatever PATH holds.
set(VIDPRUNE_RUNTIME_DLLS Qt6Core Qt6Gui Qt6Widgets libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
list(TRANSFORM VIDPRUNE_RUNTIME_DLLS REPLACE "(.+)" "${VIDPRUNE_WINDOWS_QT}/bin/\\1.dll")
# The native platform and style; offscreen lets scripts start the program
# without a screen.
set(VIDPRUNE_QT_PLUGINS platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle)
# qt_zh_CN gathers the catalogues of Qt's modules; the Widgets program
# needs the two it names.
set(VIDPRUNE_QT_TRANSLATIONS qt_zh_CN qtbase_zh_CN qtmultimedia_zh_CN)
list(TRANSFORM VIDPRUNE_QT_TRANSLATIONS REPLACE "(.+)" "/usr/share/qt6/translations/\\1.qm")
# The unpacked Qt gets them too: the test programs, which use its DLLs,
# look for them there.
file(COPY ${VIDPRUNE_QT_TRANSLATIONS} DESTINATION ${VIDPRUNE_WINDOWS_QT}/translations)
set(VIDPRUNE_PACKAGE_FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf
    ${PROJECT_SOURCE_DIR}/packaging/windows/说明.txt)

install(TARGETS vidprune vidprune-cli RUNTIME DESTINATION .)
install(FILES ${VIDPRUNE_RUNTIME_DLLS} ${VIDPRUNE_PACKAGE_FILES} DESTINATION .)
install(FILES ${VIDPRUNE_QT_TRANSLATIONS} DESTINATION translations)
foreach(plugin ${VIDPRUNE_QT_PLUGINS})
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${VIDPRUNE_WINDOWS_QT}/plugins/${plugin}.dll DESTINATION ${folder})
endforeach()

set(program_dir $<TARGET_FILE_DIR:vidprune>)
set(copy_beside ${CMAKE_COMMAND} -E copy_if_different)
set(copy_plugins)
foreach(plugin ${VIDPRUNE_QT_PLUGINS})
  list(APPEND copy_plugins COMMAND ${copy_beside} ${VIDPRUNE_WINDOWS_QT}/plugins/${plugin}.dll ${program_dir}/${plugin}.dll)
endforeach()
add_custom_target(vidprune_runtime
  COMMAND ${copy_beside} ${VIDPRUNE_RUNTIME_DLLS} ${VIDPRUNE_PACKAGE_FILES} ${program_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${program_dir}/translations ${program_dir}/platforms ${program_dir}/styles
  COMMAND ${copy_beside} ${VIDPRUNE_QT_TRANSLATIONS} ${program_dir}/translations
  ${copy_plugins}
  VERBATIM)
add_dependencies(vidprune vidprune_runtime)
# SDL2, linked into vidprune.exe for its sound, with its licence.
if(NOT VIDPRUNE_SILENT_PLAYBACK)
  install(FILES ${VIDPRUNE_WINDOWS_SDL2}/SDL2-LICENSE.txt DESTINATION .)
endif()
