#pragma once
// An exception thrown by main: its stack trace as text, the dialog that
// shows it, and the end of the application the user may choose there.
#include <jni.h>

#include <string>

// What throwable.printStackTrace(PrintStream) writes, as the UTF-16 text
// that ByteArrayOutputStream.toString() decodes; empty when no text could
// be made. A Java exception raised on the way is printed on the VM's
// standard error; the text then holds what had been written up to it.
std::u16string stackTraceText(JNIEnv* env, jthrowable throwable);

// Shows the stack trace of `throwable` in the exception dialog; true when
// the application is to be ended (Stop, Escape, the close box, or a dialog
// that could not be shown). An empty trace shows nothing and answers false.
// Win32 glue.
bool showUncaughtException(JNIEnv* env, jthrowable throwable);

// java.lang.System.exit(-1) through `env`; returns only when that fails,
// with its exception printed.
void exitJava(JNIEnv* env);
