# The image browser's thumbnail loader on a whole folder, without the GUI;
# bench/thumbnails.sh sets vipsthumbnail beside it.
add_executable(bench_thumbnails ${CMAKE_CURRENT_LIST_DIR}/thumbnails.cpp)
target_link_libraries(bench_thumbnails PRIVATE vtl_browser vtl_imagefiles)
