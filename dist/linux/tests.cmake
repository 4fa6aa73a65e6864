# SPDX-License-Identifier: Apache-2.0
# The install tree: installed once into a folder of the build, then checked.
set(tree ${CMAKE_BINARY_DIR}/install-test)
set(desktop ${tree}/${CMAKE_INSTALL_DATADIR}/applications/${VYRN_APP_ID}.desktop)
set(metainfo ${tree}/${CMAKE_INSTALL_DATADIR}/metainfo/${VYRN_APP_ID}.metainfo.xml)

add_test(NAME dist_install
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/install-tree.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${tree})
set_tests_properties(dist_install PROPERTIES FIXTURES_SETUP dist_tree LABELS dist TIMEOUT 120)

add_test(NAME dist_install_files
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check-tree.sh ${tree} ${PROJECT_VERSION})
set(checks dist_install_files)
add_test(NAME dist_release
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/release.sh ${tree} ${PROJECT_SOURCE_DIR}/debian/changelog)
list(APPEND checks dist_release)

# run.sh builds the programs alone; the install that follows must find what it copies.
if(CMAKE_GENERATOR STREQUAL "Ninja")
    add_test(NAME dist_built_with_programs
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/built-with-programs.sh ${CMAKE_MAKE_PROGRAM} ${CMAKE_BINARY_DIR})
    set_tests_properties(dist_built_with_programs PROPERTIES LABELS dist TIMEOUT 120)
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    add_test(NAME dist_desktop_validate COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop})
    list(APPEND checks dist_desktop_validate)
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    add_test(NAME dist_metainfo_validate COMMAND ${APPSTREAMCLI} validate --no-net --explain ${metainfo})
    list(APPEND checks dist_metainfo_validate)
endif()
find_program(XVFB_RUN xvfb-run)
find_program(XPROP xprop)
find_program(XWININFO xwininfo)
if(XVFB_RUN AND XPROP AND XWININFO AND VYRN_WINDOW_TESTS)
    add_test(NAME dist_window_class
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/window-class.sh ${tree} ${desktop})
    # One X server of its own; the offscreen platform the other tests use would show no window.
    # After the file check, which runs the installed programs alone.
    set_tests_properties(dist_window_class PROPERTIES RUN_SERIAL TRUE DEPENDS dist_install_files)
    list(APPEND checks dist_window_class)
endif()
find_file(BASH_COMPLETION_MAIN bash_completion PATHS /usr/share/bash-completion NO_DEFAULT_PATH)
if(BASH_COMPLETION_MAIN)
    add_test(NAME dist_completion
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/completion.sh ${BASH_COMPLETION_MAIN}
                ${tree}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vyrnctl)
    list(APPEND checks dist_completion)
endif()
set_tests_properties(${checks} PROPERTIES FIXTURES_REQUIRED dist_tree LABELS dist TIMEOUT 120)
