pellory_test(toolkit_score_payload_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/score_payload_test.cpp
  LIBS pellory_score_payload
  LABELS toolkit)
