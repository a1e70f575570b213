// The main of the dialog tests.

#include "WidgetTestMain.h"

int main(int argc, char* argv[])
{
    return RunWidgetTests(argc, argv);
}
