# vornal_program(<target>): the product's programs share one output folder,
# bin/ in the build folder, so that each finds the others beside itself, and
# the libraries it loads (the Btrieve engine's) through a run path relative to
# itself: a copied bin/ keeps working.
set(VORNAL_PROGRAM_DIR ${PROJECT_BINARY_DIR}/bin)
function(vornal_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORNAL_PROGRAM_DIR}
                                             BUILD_RPATH "$ORIGIN" VORNAL_PROGRAM ON)
endfunction()

# vornal_module(<target> [LAYERED [BATCH_BY_NAME]] [SUBDIRS <folders>...] [DEPS <targets>...]
#               [TEST_DEPS <targets>...] [TEST_QT_APP Gui|Widgets])
# One library per folder: every .cpp beside the calling CMakeLists.txt (or in
# each of its SUBDIRS, each of which is on the include path), and a test
# program from its tests/ folder and those of its SUBDIRS registered with CTest.
# LAYERED makes the SUBDIRS layers, lowest first: the build fails on an include
# that runs upward. BATCH_BY_NAME batches the sources of all SUBDIRS in the
# order of their file names, as a flat folder would (the test program's always
# are), so that file-scope names meet in the same batches as before a split.
# TEST_QT_APP gives the test program one offscreen Qt application object.
function(vornal_module target)
  cmake_parse_arguments(ARG "LAYERED;BATCH_BY_NAME" "TEST_QT_APP" "SUBDIRS;DEPS;TEST_DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SUBDIRS)
    list(TRANSFORM ARG_SUBDIRS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE dirs)
  endif()
  set(sources)
  set(headers)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB dir_headers CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND sources ${dir_sources})
    list(APPEND headers ${dir_headers})
  endforeach()
  if(ARG_BATCH_BY_NAME)
    vornal_sort_by_name(sources)
  endif()
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${dirs})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dirs})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_LAYERED)
    vornal_layer_check(${target} "${ARG_SUBDIRS}" ${sources} ${headers})
  endif()
  list(TRANSFORM dirs APPEND /tests OUTPUT_VARIABLE test_dirs)
  if(ARG_SUBDIRS)
    list(PREPEND test_dirs ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  vornal_tests(${target} "${test_dirs}" DEPS ${ARG_TEST_DEPS} QT_APP ${ARG_TEST_QT_APP})
endfunction()

# vornal_sort_by_name(<list variable>): sorts paths by file name, then by folder.
function(vornal_sort_by_name variable)
  set(keyed)
  foreach(path IN LISTS ${variable})
    get_filename_component(name ${path} NAME)
    list(APPEND keyed "${name}|${path}")
  endforeach()
  list(SORT keyed)
  list(TRANSFORM keyed REPLACE "^[^|]*\\|" "")
  set(${variable} ${keyed} PARENT_SCOPE)
endfunction()

# vornal_layer_check(<target> <layers> <files>...): runs CheckLayers.cmake over
# the layer folders of the calling directory before <target> builds.
function(vornal_layer_check target layers)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} "-DLAYERS=${layers}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the layers of ${target}"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()

# vornal_folder_layers(<chain>...): the subsystem folders as layers, checked
# with everything below them (tests/ folders aside) before the build goes on.
# Each chain is a list of folders, lowest first; the folders that only one
# chain holds include nothing of another chain's. Each chain is checked with
# the folders of the others on top of it, so that together the checks allow
# only includes that run down a chain.
function(vornal_folder_layers)
  set(all)
  foreach(chain IN LISTS ARGN)
    string(REPLACE "," ";" chain "${chain}")
    list(APPEND all ${chain})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(checks)
  foreach(chain IN LISTS ARGN)
    string(REPLACE "," ";" order "${chain}")
    set(others ${all})
    list(REMOVE_ITEM others ${order})
    list(APPEND order ${others})
    list(JOIN order "," order)
    list(APPEND checks COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DLAYERS=${order}" -DRECURSE=ON
                                -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  endforeach()
  set(files)
  foreach(folder IN LISTS all)
    file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${folder_files})
  endforeach()
  set(stamp ${PROJECT_BINARY_DIR}/vornal_folder_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    ${checks}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the layers of the subsystem folders"
    VERBATIM)
  add_custom_target(vornal_folder_layers ALL DEPENDS ${stamp})
endfunction()

# Test programs compile with -Og and line tables only:
# their code runs once, and the libraries they test keep the build's flags.
set(VORNAL_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og;-g1>")

# vornal_test_path(<test program> <NAME> <path>): #define NAME "path" in the
# program's generated TestPaths.h. Paths stay off the command line, so that a
# clone elsewhere still finds its compiles in the cache.
function(vornal_test_path tests name path)
  set_property(TARGET ${tests} APPEND PROPERTY VORNAL_TEST_PATHS "#define ${name} \"${path}\"")
endfunction()

# vornal_tests(<target> <folders> [DEPS ...] [QT_APP Gui|Widgets]): one GoogleTest
# program of the tests in <folders> (a list), each of them on its include path.
function(vornal_tests target folders)
  cmake_parse_arguments(ARG "" "QT_APP" "DEPS" ${ARGN})
  if(NOT VORNAL_BUILD_TESTS)
    return()
  endif()
  set(test_sources)
  set(test_dirs)
  foreach(folder IN LISTS folders)
    if(EXISTS ${folder})
      file(GLOB folder_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
      list(APPEND test_sources ${folder_sources})
      list(APPEND test_dirs ${folder})
    endif()
  endforeach()
  if(NOT test_sources)
    return()
  endif()
  vornal_sort_by_name(test_sources)
  add_executable(${target}_tests ${test_sources})
  target_compile_options(${target}_tests PRIVATE ${VORNAL_TEST_COMPILE_OPTIONS})
  target_include_directories(${target}_tests PRIVATE ${test_dirs})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(paths_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests_paths)
  file(GENERATE OUTPUT ${paths_dir}/TestPaths.h
       CONTENT "#pragma once\n$<JOIN:$<TARGET_GENEX_EVAL:${target}_tests,$<TARGET_PROPERTY:${target}_tests,VORNAL_TEST_PATHS>>,\n>\n")
  target_include_directories(${target}_tests PRIVATE ${paths_dir})
  vornal_test_path(${target}_tests VORNAL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  vornal_test_path(${target}_tests VORNAL_BINARY_DIR "${PROJECT_BINARY_DIR}")
  if(ARG_QT_APP)
    target_sources(${target}_tests PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/QtTestApplication.cpp)
    target_link_libraries(${target}_tests PRIVATE Qt6::${ARG_QT_APP})
    if(ARG_QT_APP STREQUAL "Widgets")
      target_compile_definitions(${target}_tests PRIVATE VORNAL_TEST_QT_WIDGETS)
    endif()
  endif()
  gtest_discover_tests(${target}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# vornal_fuzz(<name> <source> [SOURCES <files or globs>...] [DEPS <targets>...]
#             [SEEDS <files or folders>...] [DICT <file>]):
# a libFuzzer program, built only in a clang build configured with -DVORNAL_FUZZ=ON
# (see scripts/test), and run by CTest for VORNAL_FUZZ_SECONDS. SOURCES (relative
# to the calling folder, whose folders go on the include path) are compiled into
# the program itself, so that it builds only what it runs rather than whole
# libraries. SEEDS (paths below the source root) are copied into the seed folder
# it starts from; DICT is a libFuzzer dictionary of the input's keywords.
function(vornal_fuzz name source)
  cmake_parse_arguments(ARG "" "DICT" "SOURCES;DEPS;SEEDS" ${ARGN})
  if(NOT VORNAL_FUZZ)
    return()
  endif()
  set(sources)
  set(dirs)
  foreach(pattern IN LISTS ARG_SOURCES)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(file IN LISTS found)
      get_filename_component(dir ${file} DIRECTORY)
      list(APPEND dirs ${dir})
    endforeach()
    list(APPEND sources ${found})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  add_executable(${name} ${source} ${sources})
  target_include_directories(${name} PRIVATE ${dirs})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set(seeds ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
  file(REMOVE_RECURSE ${seeds})
  file(MAKE_DIRECTORY ${corpus} ${seeds})
  foreach(seed IN LISTS ARG_SEEDS)
    set(path ${PROJECT_SOURCE_DIR}/${seed})
    if(IS_DIRECTORY ${path})
      file(GLOB files ${path}/*)
      file(COPY ${files} DESTINATION ${seeds})
    else()
      file(COPY ${path} DESTINATION ${seeds})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  endforeach()
  set(options -max_total_time=${VORNAL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
  if(ARG_DICT)
    list(APPEND options -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT})
  endif()
  # New finds go to the corpus folder, which later runs start from as well.
  add_test(NAME ${name} COMMAND ${name} ${options} ${corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()

# The layer check itself, on a fixture tree that obeys the rule and one that breaks it.
if(VORNAL_BUILD_TESTS)
  set(fixtures ${CMAKE_CURRENT_LIST_DIR}/tests/layers)
  add_test(NAME layer_check_accepts_downward_includes
           COMMAND ${CMAKE_COMMAND} -DROOT=${fixtures}/good "-DLAYERS=low;high"
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
  add_test(NAME layer_check_refuses_upward_include
           COMMAND ${CMAKE_COMMAND} -DROOT=${fixtures}/upward "-DLAYERS=low;high"
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
  set_tests_properties(layer_check_refuses_upward_include PROPERTIES
    PASS_REGULAR_EXPRESSION "low/Low.cpp includes High.h of the higher layer high/")
  # Folders of folders: controls-like layers, and whole subsystems checked with RECURSE.
  add_test(NAME layer_check_refuses_upward_include_between_parts
           COMMAND ${CMAKE_COMMAND} -DROOT=${fixtures}/parts "-DLAYERS=widgets;print"
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
  set_tests_properties(layer_check_refuses_upward_include_between_parts PROPERTIES
    PASS_REGULAR_EXPRESSION "widgets/Edit.cpp includes Printer.h of the higher layer print/")
  add_test(NAME layer_check_accepts_downward_includes_between_subsystems
           COMMAND ${CMAKE_COMMAND} -DROOT=${fixtures}/subsystems/good "-DLAYERS=core;designer" -DRECURSE=ON
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
  add_test(NAME layer_check_refuses_upward_include_between_subsystems
           COMMAND ${CMAKE_COMMAND} -DROOT=${fixtures}/subsystems/upward "-DLAYERS=core;designer" -DRECURSE=ON
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
  set_tests_properties(layer_check_refuses_upward_include_between_subsystems PROPERTIES
    PASS_REGULAR_EXPRESSION "core/expr/Expr.cpp includes Dialog.h of the higher layer designer/")
endif()

# Precompiled Qt Core and standard headers: made once by vornal_pch and reused
# by every C++ target (vornal_use_shared_pch at the end of the top-level
# CMakeLists.txt); test programs reuse vornal_test_pch, the same headers with
# GoogleTest and the Qt widgets the tests drive. GCC accepts them wherever the
# flags match, which they do across the project; clang refuses a header made
# with other macros, so the clang fuzz build goes without.
set(VORNAL_PCH_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
  <QRegularExpression> <QString> <QStringList> <QVariant>
  <algorithm> <functional> <map> <memory> <optional> <set> <string> <unordered_map> <utility> <vector>)
if(NOT VORNAL_FUZZ)
  add_library(vornal_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/Pch.cpp)
  target_link_libraries(vornal_pch PRIVATE Qt6::Core)
  set_target_properties(vornal_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(vornal_pch PRIVATE ${VORNAL_PCH_HEADERS})
endif()
if(TARGET vornal_pch AND VORNAL_BUILD_TESTS)
  add_library(vornal_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/Pch.cpp)
  target_compile_options(vornal_test_pch PRIVATE ${VORNAL_TEST_COMPILE_OPTIONS})
  # Widgets' headers without their QT_*_LIB macros: a GCC header made with a
  # macro that a test program lacks is refused there.
  target_link_libraries(vornal_test_pch PRIVATE Qt6::Core GTest::gtest)
  target_include_directories(vornal_test_pch PRIVATE
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  set_target_properties(vornal_test_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(vornal_test_pch PRIVATE ${VORNAL_PCH_HEADERS}
    <gtest/gtest.h> <QTemporaryDir> <QCoreApplication> <QTimer> <QColor> <QFont> <QImage>
    <QPainter> <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
    <QComboBox> <QCheckBox>)
endif()

# vornal_use_shared_pch(<folder>): every C++ library and program defined in
# the folder and below it reuses vornal_pch (test programs vornal_test_pch),
# except in folders of code without Qt, which say so with
# set_directory_properties(PROPERTIES VORNAL_WITHOUT_QT ON).
function(vornal_use_shared_pch folder)
  get_property(withoutQt DIRECTORY ${folder} PROPERTY VORNAL_WITHOUT_QT)
  if(NOT TARGET vornal_pch OR withoutQt)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^vornal_(test_)?pch$" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(target MATCHES "_tests$" AND TARGET vornal_test_pch)
      target_precompile_headers(${target} REUSE_FROM vornal_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM vornal_pch)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    vornal_use_shared_pch(${subfolder})
  endforeach()
endfunction()
