# vornal_module(<target> [DEPS <targets>...] [TEST_DEPS <targets>...] [TEST_QT_APP Gui|Widgets])
# One library per folder: every .cpp beside the calling CMakeLists.txt, and a
# test program from its tests/ folder registered with CTest. TEST_QT_APP gives
# the test program one offscreen Qt application object.
function(vornal_module target)
  cmake_parse_arguments(ARG "" "TEST_QT_APP" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  vornal_tests(${target} ${CMAKE_CURRENT_SOURCE_DIR}/tests DEPS ${ARG_TEST_DEPS} QT_APP ${ARG_TEST_QT_APP})
endfunction()

# vornal_tests(<target> <folder> [DEPS ...] [QT_APP Gui|Widgets]): one GoogleTest program per folder.
function(vornal_tests target folder)
  cmake_parse_arguments(ARG "" "QT_APP" "DEPS" ${ARGN})
  if(NOT VORNAL_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${target}_tests ${test_sources})
  target_include_directories(${target}_tests PRIVATE ${folder})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target}_tests PRIVATE
    VORNAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VORNAL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_QT_APP)
    target_sources(${target}_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/testsupport/QtTestApplication.cpp)
    target_link_libraries(${target}_tests PRIVATE Qt6::${ARG_QT_APP})
    if(ARG_QT_APP STREQUAL "Widgets")
      target_compile_definitions(${target}_tests PRIVATE VORNAL_TEST_QT_WIDGETS)
    endif()
  endif()
  gtest_discover_tests(${target}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# vornal_fuzz(<name> <source> DEPS <targets>...): a libFuzzer program, built only in
# a clang build configured with -DVORNAL_FUZZ=ON (see scripts/test), and run by CTest
# for VORNAL_FUZZ_SECONDS.
function(vornal_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT VORNAL_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(fuzzers ${name})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${VORNAL_FUZZ_SECONDS} -rss_limit_mb=2048
           -timeout=10 -print_final_stats=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
