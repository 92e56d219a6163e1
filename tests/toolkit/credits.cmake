# The credits list and screen, driven through the real control path.
pellory_test(toolkit_credits_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/credits_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)

# Screenshots of every toolkit screen in a real hidden window, saved in
# <build>/screenshots for review.
pellory_test(toolkit_screens_shot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_shot_test.cpp
  LIBS pellory_toolkit stb
  LABELS toolkit display)
