#pragma once
// System.out and System.err into the configured files, from inside the VM.
#include "vmhost/java_string.h"

struct VmHost;

// A new local reference to java.io.PrintStream(stream, true), automatic
// flushing on, or null with the constructor's exception (if any) pending.
jobject autoFlushPrintStream(JNIEnv* env, jobject stream);

// Installs a PrintStream (automatic flush) over a new FileOutputStream of
// `outputFile` (created or emptied) as System.out. False when that fails;
// a Java exception may then be pending for the caller to print. Uses
// `mainEnv`, so it runs on the thread that created the VM.
bool redirectStandardOutput(VmHost& vm, const TextDecoder& decoder);
// The same for `errorFile` and System.err.
bool redirectStandardError(VmHost& vm, const TextDecoder& decoder);

// Redirects each stream whose file is configured, output first. A failure
// is printed on the VM's current standard error and never stops the start:
// the environment is left without a pending exception.
void redirectStandardStreams(VmHost& vm, const TextDecoder& decoder);
