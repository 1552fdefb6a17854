#pragma once

#include <QByteArray>

// The message a start sends a running instance to bring it back, with the
// activation token this start came with, so that the running instance may
// raise its window on the user's behalf.
QByteArray RestoreMessage(const char* message);

// That token; empty when there is none or it cannot be carried.
QByteArray ActivationToken();
