# Decoding and encoding speed of our own coders (bench/own_codecs.sh runs it
# beside ImageMagick).
add_executable(bench_own_codecs ${CMAKE_CURRENT_LIST_DIR}/own_codecs.cpp)
target_link_libraries(bench_own_codecs PRIVATE vtl_imagefiles benchmark::benchmark)
