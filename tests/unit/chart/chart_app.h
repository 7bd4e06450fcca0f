// Fonts need a Qt application; one per test process, made on first use.
#pragma once

#include <QGuiApplication>

inline void chart_test_app()
{
    static int argc = 1;
    static char name[] = "chart_tests";
    static char* argv[] = {name, nullptr};
    if (!qGuiApp) new QGuiApplication(argc, argv);
}
