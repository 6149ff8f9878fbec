#include "TarnwickMain.h"

int main(int argc, char** argv) {
    return TarnwickMain::run(argc, argv);
}
