# The targets beside the small tree, as qx_check_layers writes them for the project: the suite of
# mid links mid (and low through it), the suite of top links top and high.
qx_layer_target(test_mid
  SOURCES tests/mid/MidTest.cpp
  LIBRARIES mid low
  INCLUDES tests)
qx_layer_target(test_top
  SOURCES tests/top/TopTest.cpp
  LIBRARIES top high mid low
  INCLUDES tests)
