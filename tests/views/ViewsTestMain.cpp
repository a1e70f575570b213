// The main of the view tests.

#include "WidgetTestMain.h"

int main(int argc, char* argv[])
{
    return RunWidgetTests(argc, argv);
}
