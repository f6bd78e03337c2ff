# Shared build helpers.

# lv_register_app_library(target): link this library into the main program.
function(lv_register_app_library target)
  set_property(GLOBAL APPEND PROPERTY LV_APP_LIBRARIES ${target})
endfunction()

# lv_add_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...] [TIMEOUT s])
# Builds a GoogleTest executable and registers it with CTest. Every test runs
# with a private HOME (made by the test support library), offscreen Qt and
# SDL's dummy audio driver unless the test sets its own.
function(lv_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT LV_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE lv_testsupport ${T_LIBS} GTest::gtest)
  # Tests share the machine with each other (and a CI machine may have two
  # cores): no limit below five minutes, so a slow run is never taken for a hang.
  if(NOT T_TIMEOUT OR T_TIMEOUT LESS 300)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # No test reaches the desktop's own session bus (its package installer
  # above all): the address points at nothing. A test that needs a bus
  # starts one of its own.
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;SDL_AUDIODRIVER=dummy;LV_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};LV_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};DBUS_SESSION_BUS_ADDRESS=unix:path=${PROJECT_BINARY_DIR}/no-session-bus;${T_ENV}")
endfunction()

# Runs the cases of a test program made by lv_add_gtest as several tests side
# by side, for a program whose cases take too long in one process on a busy
# machine: the test NAME keeps the cases of the gtest filter KEEP, and each
# PARTS entry "suffix|filter" becomes the test NAME_suffix with those cases,
# NAME's environment, time limit and labels. Together the filters must take
# every case once.
function(lv_split_gtest NAME KEEP)
  cmake_parse_arguments(S "" "" "PARTS" ${ARGN})
  if(NOT TEST ${NAME})
    return()
  endif()
  get_test_property(${NAME} ENVIRONMENT environment)
  get_test_property(${NAME} TIMEOUT timeout)
  get_test_property(${NAME} LABELS labels)
  set_property(TEST ${NAME} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${KEEP}")
  foreach(part ${S_PARTS})
    string(REPLACE "|" ";" part "${part}")
    list(GET part 0 suffix)
    list(GET part 1 filter)
    add_test(NAME ${NAME}_${suffix} COMMAND ${NAME} --gtest_filter=${filter})
    set_tests_properties(${NAME}_${suffix} PROPERTIES TIMEOUT ${timeout} LABELS "${labels}"
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# The program folder of an installation, below the install prefix: the main
# program, the updater and the key finder lie there together, so that the
# updater can replace the main program beside itself.
set(LV_PROGRAM_FOLDER "lib/lorvane5")

# The programs built beside the main program lorvane5, in the build's bin/:
#   keyfinder   the key finder, started for each opened song
#   lvupdater   LVUpdater, started from the Help menu
#   lvmakedemo  writes the demo song that tools/run.sh opens
# The ones the main program starts (LV_STARTED_PROGRAMS) are installed into
# the program folder beside it. The target lv_programs builds lorvane5 and
# all of them (tools/run.sh builds it); test_programs checks that each lies
# beside lorvane5. A program of the list whose folder is not part of the
# build (LV_COMPONENTS) is left out.
set(LV_STARTED_PROGRAMS keyfinder lvupdater)
set(LV_PROGRAMS ${LV_STARTED_PROGRAMS} lvmakedemo)
