vtl_gtest(routing_tests ${CMAKE_CURRENT_LIST_DIR}/RoutingTest.cpp)
target_link_libraries(routing_tests PRIVATE vtl_imagefiles)
