# Particles.
pellory_test(toolkit_particles_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/particles_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
