#include "app/run.h"

int main(int argc, char** argv) { return quarvel::app::run(argc, argv); }
