#include "app/Ravelo.h"

int main(int argc, char** argv) { return ravelo::WinMain(argc, argv); }
