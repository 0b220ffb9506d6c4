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
# LAYERED makes the SUBDIRS layers, lowest first (vornal_folder_layers): the
# build fails on an include that runs upward. BATCH_BY_NAME batches the sources
# of all SUBDIRS in the order of their file names, as a flat folder would (the
# test program's always are), so that file-scope names meet in the same batches
# as before a split.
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
    list(JOIN ARG_SUBDIRS "," order)
    vornal_folder_layers(. ${order})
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

# vornal_folder_layers(<folder> <chain>...): the sub-folders of <folder> (relative
# to the calling folder) as layers, each with everything below it (tests/
# folders aside); "." stands for the files of <folder> itself. Each chain lists
# sub-folders lowest first, joined by commas; a file may include only headers
# of the sub-folders below it in every chain that holds it, so that sub-folders
# in chains of their own include none of each other's (CheckLayers.cmake).
# The checks run before any library builds (vornal_layers_first); a folder of
# folders without its order fails the configuration (vornal_every_folder_in_order).
add_custom_target(vornal_folder_layers ALL)
function(vornal_folder_layers folder)
  get_filename_component(root ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${root})
  set(files)
  foreach(chain IN LISTS ARGN)
    string(REPLACE "," ";" chain "${chain}")
    foreach(layer IN LISTS chain)
      if(layer STREQUAL ".")
        file(GLOB layer_files CONFIGURE_DEPENDS ${root}/*.h ${root}/*.cpp)
      else()
        file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS ${root}/${layer}/*.h ${root}/${layer}/*.cpp)
      endif()
      list(APPEND files ${layer_files})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  if(name)
    string(MAKE_C_IDENTIFIER "vornal_layers_${name}" target)
    set(name "${name}/")
  else()
    set(target vornal_layers_subsystems)
    set(name "the subsystem folders")
  endif()
  list(JOIN ARGN " " chains)
  set(stamp ${PROJECT_BINARY_DIR}/layers/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DCHAINS=${chains}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the layers of ${name}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
  add_dependencies(vornal_folder_layers ${target})
  string(REPLACE "," ";" layers "${ARGN}")
  set_property(GLOBAL PROPERTY VORNAL_LAYERS_OF_${root} ${layers})
endfunction()

# vornal_every_folder_in_order(): fails unless each folder whose code lies in
# more than one part (its own files and its sub-folders, tests/ aside) names
# every part in its vornal_folder_layers.
function(vornal_every_folder_in_order)
  set(errors)
  vornal_unordered_folders(${PROJECT_SOURCE_DIR} holds_code errors)
  if(errors)
    list(JOIN errors "\n" errors)
    message(FATAL_ERROR "Folders with parts in no order (vornal_folder_layers):\n${errors}")
  endif()
endfunction()

# vornal_unordered_folders(<folder> <holds code variable> <errors variable>):
# whether <folder> holds code; appends to <errors> each folder at or below it
# with parts not in its order.
function(vornal_unordered_folders folder holds_code_variable errors_variable)
  set(parts)
  file(GLOB own ${folder}/*.h ${folder}/*.cpp)
  if(own)
    list(APPEND parts .)
  endif()
  file(GLOB children LIST_DIRECTORIES true ${folder}/*)
  foreach(child IN LISTS children)
    get_filename_component(name ${child} NAME)
    if(NOT IS_DIRECTORY ${child} OR name MATCHES "^([.].*|tests|node_modules)$"
       OR EXISTS ${child}/CMakeCache.txt OR child STREQUAL PROJECT_BINARY_DIR)
      continue()
    endif()
    vornal_unordered_folders(${child} child_holds_code ${errors_variable})
    if(child_holds_code)
      list(APPEND parts ${name})
    endif()
  endforeach()
  set(${holds_code_variable} "${parts}" PARENT_SCOPE)
  list(LENGTH parts count)
  if(count GREATER 1)
    get_property(ordered GLOBAL PROPERTY VORNAL_LAYERS_OF_${folder})
    list(REMOVE_ITEM parts ${ordered})
    if(parts)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${folder})
      list(JOIN parts ", " parts)
      list(APPEND ${errors_variable} "  ./${name}: ${parts}")
    endif()
  endif()
  set(${errors_variable} ${${errors_variable}} PARENT_SCOPE)
endfunction()

# vornal_layers_first(<folder>): every library defined in the folder and below
# it builds after the layer checks, so that building any one program runs them.
function(vornal_layers_first folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "_LIBRARY$")
      add_dependencies(${target} vornal_folder_layers)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    vornal_layers_first(${subfolder})
  endforeach()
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

# The layer check itself, on fixture trees (cmake/tests/layers) that obey the
# rule and ones that break it: layer_check_<name> checks <tree> with <chains>,
# and passes when the check does or, given REFUSES, when it reports <message>.
function(vornal_layer_check_test name tree chains)
  cmake_parse_arguments(ARG "" "REFUSES" "" ${ARGN})
  add_test(NAME layer_check_${name}
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/cmake/tests/layers/${tree} "-DCHAINS=${chains}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  if(ARG_REFUSES)
    set_tests_properties(layer_check_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${ARG_REFUSES}")
  endif()
endfunction()
if(VORNAL_BUILD_TESTS)
  vornal_layer_check_test(accepts_downward_includes good "low,high")
  vornal_layer_check_test(refuses_upward_include upward "low,high"
    REFUSES "low/Low.cpp includes High.h of high/, which is not below low/")
  vornal_layer_check_test(refuses_upward_angle_include angle "low,high"
    REFUSES "low/Low.cpp includes High.h of high/, which is not below low/")
  vornal_layer_check_test(refuses_macro_include macro "low"
    REFUSES "low/Low.cpp: \"#include LOW_HEADER\" names its header through a macro, which cannot be checked")
  # Folders of folders: controls-like layers, and whole subsystems with all below them.
  vornal_layer_check_test(refuses_upward_include_between_parts parts "widgets,print"
    REFUSES "widgets/Edit.cpp includes Printer.h of print/, which is not below widgets/")
  vornal_layer_check_test(accepts_downward_includes_between_subsystems subsystems/good "core,designer")
  vornal_layer_check_test(refuses_upward_include_between_subsystems subsystems/upward "core,designer"
    REFUSES "core/expr/Expr.cpp includes Dialog.h of designer/, which is not below core/")
  # The test support sits on the subsystems in a chain of its own: no production folder reaches it.
  vornal_layer_check_test(refuses_production_include_of_testsupport subsystems/testsupport
    "core,designer core,testsupport"
    REFUSES "designer/Dialog.cpp includes FakeDriver.h of testsupport/, which is not below designer/")
  # Chains: the run-time layers each on rtl alone, the SQL engine on the data sets too.
  vornal_layer_check_test(accepts_includes_down_each_chain platform/good "rtl,dataset,sqlengine rtl,web btrieve-engine")
  vornal_layer_check_test(refuses_upward_include_in_a_chain platform/upward "rtl,dataset btrieve-engine"
    REFUSES "rtl/Rtl.cpp includes DataSet.h of dataset/, which is not below rtl/")
  vornal_layer_check_test(refuses_include_across_chains platform/across "rtl,dataset rtl,web btrieve-engine"
    REFUSES "web/Web.cpp includes DataSet.h of dataset/, which is not below web/")
  # A misspelt layer would check nothing.
  vornal_layer_check_test(refuses_a_layer_that_is_no_folder platform/good "rtl,dataset,sqlengine rtl,webb"
    REFUSES "webb/ is named in a chain but is no folder")
  # "." is a folder's own files, here below its program.
  vornal_layer_check_test(refuses_upward_include_of_own_files own-files ".,main"
    REFUSES "Form.cpp includes Program.h of main/, which is not below ./")
  vornal_layer_check_test(refuses_upward_include_between_data_source_parts datasources "filter,xml,text,btrieve,drivers"
    REFUSES "filter/Filter.h includes Registry.h of drivers/, which is not below filter/")
  vornal_layer_check_test(refuses_upward_include_between_web_parts webserver "server,frames,pages,controller"
    REFUSES "server/Utils.cpp includes Page.h of pages/, which is not below server/")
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
