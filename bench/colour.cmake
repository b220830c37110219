# Image processor: the colour conversions on a 6000 x 4000 picture.
add_executable(bench_colour ${CMAKE_CURRENT_LIST_DIR}/colour.cpp)
target_link_libraries(bench_colour PRIVATE vtl_imageproc benchmark::benchmark)
