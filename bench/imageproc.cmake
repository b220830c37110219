# Image processor: resampling, rotation and flips on a 6000 x 4000 picture.
add_executable(bench_imageproc ${CMAKE_CURRENT_LIST_DIR}/imageproc.cpp)
target_link_libraries(bench_imageproc PRIVATE vtl_imageproc benchmark::benchmark)
