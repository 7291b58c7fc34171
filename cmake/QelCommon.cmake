# Shared compile settings and helpers of the project's CMake files.

set(QEL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wformat -Wformat-security -Wimplicit-fallthrough)
if(QEL_WERROR)
  list(APPEND QEL_WARNINGS -Werror)
  # g++ 12 at -O3 reports false -Wrestrict overlaps inside std::string (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QEL_WARNINGS -Wno-error=restrict)
  endif()
endif()

if(QEL_SANITIZE)
  string(REPLACE ";" "," _qel_san "${QEL_SANITIZE}")
  add_compile_options(-fsanitize=${_qel_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_qel_san})
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The system libraries the modules stand on.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc icu-i18n)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)

set(QEL_MODULE_LIBRARIES "" CACHE INTERNAL "")

# qel_module(<name> SOURCES ... [DEPS ...] [PKG ...])
# Declares the static library of one module: include paths relative to the repository root,
# the project's warnings, and its place in the aggregate `qelfolder` target.
function(qel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "module ${name} has no sources")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${QEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  set(QEL_MODULE_LIBRARIES ${QEL_MODULE_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# qel_test(<name> LABEL <module> [<label>...] SOURCES ... DEPS ...)
# A GoogleTest program; its tests carry the module's CTest label and any further ones, such as
# threads for the programs that CI runs under ThreadSanitizer.
function(qel_test name)
  cmake_parse_arguments(ARG "" "" "LABEL;SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "test program ${name} has no label")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qel_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  # The discovered tests get their labels from a file that CTest reads after the discovery's
  # own: a list of labels would not survive being passed through the discovery's properties.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABEL}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# qel_qt_test(<name> [LABEL <module>...] SOURCES ... DEPS ...)
# A test program of windows under the Qt backend (label qt besides its module's): it shares the Qt
# test environment and saves its screenshots in the directory QEL_SCREENSHOT_DIR beside it.
function(qel_qt_test name)
  cmake_parse_arguments(ARG "" "" "LABEL;SOURCES;DEPS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  qel_test(${name} LABEL qt ${ARG_LABEL}
    SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/qt/QtEnvironment.cpp
    DEPS ${ARG_DEPS} qelfolder_qt Qt6::Test)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
  file(MAKE_DIRECTORY ${dir})
  target_compile_definitions(${name} PRIVATE QEL_SCREENSHOT_DIR="${dir}")
endfunction()

# qel_bench(<name> SOURCES ... DEPS ...)
function(qel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_dependencies(qel_benchmarks ${name})
endfunction()
