// A stand-in program for the single-instance tests: becomes the running
// instance or hands its message to the one that runs.
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    platform::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    switch (instance.Start(QByteArray(argv[2]))) {
    case platform::SingleInstance::Role::Secondary:
        std::printf("secondary %s\n", instance.reply().constData());
        return 0;
    case platform::SingleInstance::Role::Failed:
        std::printf("failed %s\n", instance.errorString().toLocal8Bit().constData());
        return 1;
    case platform::SingleInstance::Role::Primary:
        break;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&instance, &platform::SingleInstance::messageReceived, [&](const QByteArray& m) {
        std::printf("got %s\n", m.constData());
        std::fflush(stdout);
        if (m == "quit")
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
