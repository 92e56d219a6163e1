# pellory_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <label>])
# One GoogleTest executable; its cases are registered with CTest one by one, under one
# label: the layer or area the executable tests (gtest_discover_tests splits a list, so
# only the first label of a list is kept). Label "runtime" marks the tests the asan
# build runs in CI. Every test runs under the one Xvfb the test script starts.
function(pellory_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main pellory_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  list(GET T_LABELS 0 label)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}")
endfunction()
