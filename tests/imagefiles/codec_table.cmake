# The codec table: complete before the first lookup, read-only afterwards.
vtl_gtest(codec_table_tests ${CMAKE_CURRENT_LIST_DIR}/CodecTableTest.cpp)
target_link_libraries(codec_table_tests PRIVATE vtl_imagefiles)
find_package(Threads REQUIRED)
target_link_libraries(codec_table_tests PRIVATE Threads::Threads)
