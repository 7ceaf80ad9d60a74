# The environment every test runs in, in <var>: a home that must not be used, and under the
# sanitizers the leaks of libraries we do not own set aside.
function(purrlot_test_environment var)
  set(env "HOME=${CMAKE_BINARY_DIR}/test-home-must-not-be-used"
          "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home-must-not-be-used/.config"
          "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home-must-not-be-used/.local/share")
  if(PURRLOT_SANITIZE)
    # The program the X tests start quits normally, so LeakSanitizer runs at its exit too.
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  set(${var} "${env}" PARENT_SCOPE)
endfunction()

# purrlot_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [X11] [WIDGETS])
#
# One GoogleTest executable, registered with CTest as one test. WIDGETS tests get a main()
# with a QApplication and link the program's widgets; without X11 they paint offscreen. Tests
# that need an X server are labelled x11 and each runs on an Xvfb of its own (scripts/x-test.sh),
# so they run side by side; every other test runs with DISPLAY removed, so a core test that
# reaches for a display fails loudly.
function(purrlot_add_test)
  cmake_parse_arguments(ARG "X11;WIDGETS" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  if(ARG_WIDGETS)
    set(main purrlot_widget_test_main purrlot_app)
  else()
    set(main purrlot_test_main)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${main} purrlot_test_support ${ARG_LIBS} GTest::gtest
                        GTest::gmock)
  purrlot_target_defaults(${ARG_NAME})
  # Full debug information for GoogleTest's expanded macros took up to half of a test's
  # compile time; line tables still name the failing line and the stack. The program and its
  # libraries keep theirs, and the sanitized build keeps everything.
  if(NOT PURRLOT_SANITIZE)
    target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  purrlot_test_environment(env)
  if(ARG_X11)
    add_test(NAME ${ARG_NAME} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/x-test.sh
                                      $<TARGET_FILE:${ARG_NAME}>)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS x11 ENVIRONMENT "${env}")
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS core ENVIRONMENT "${env};QT_QPA_PLATFORM=offscreen"
                                                ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
endfunction()

