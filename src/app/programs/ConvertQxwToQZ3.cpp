#include "app/CConvertQxwToQZ3App.h"

int main(int argc, char** argv) { return RunConverter(argc, argv); }
