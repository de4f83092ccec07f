# The installed Ostrel package: find_package(Ostrel 3 CONFIG REQUIRED), then
# target_link_libraries(app PRIVATE Ostrel::ostrel) (or Ostrel::ostrel_static).
include(${CMAKE_CURRENT_LIST_DIR}/OstrelTargets.cmake)
