#pragma once
// The VM host's state: the loaded VM library's entry points, the options
// the VM is created with, the created VM, the files the standard streams go
// to and the class whose main is called.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vmhost/class_data_sharing.h"

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using GetDefaultJavaVmInitArgsFunction = jint(JNICALL*)(void*);

struct VmHost {
    CreateJavaVmFunction createJavaVm = nullptr;                          // the VM library's JNI_CreateJavaVM
    GetDefaultJavaVmInitArgsFunction getDefaultJavaVmInitArgs = nullptr;  // its JNI_GetDefaultJavaVMInitArgs
    JavaVM* javaVm = nullptr;                                             // the created VM
    JNIEnv* mainEnv = nullptr;              // the Java main thread's environment: only that thread uses it
    std::vector<std::string> vmOptions;     // in order, as the VM is created with them
    std::uint32_t mainThreadStackSize = 0;  // from "-Xss"; 0: none configured
    std::string outputFile;                 // "Output File", resolved: System.out goes there
    std::string errorFile;  // "Error File", resolved; the same text as outputFile when both name one file
    std::string mainClass;  // "/" for "."; from a manifest, UTF-8 as the manifest has it
    // "Main Module": main is looked up in that module; with no main class,
    // its descriptor names it.
    std::string mainModule;
    // With no main class set: the jar whose manifest names it, read once the VM exists.
    std::string mainClassJar;
    // The invocation hooks the VM calls as it ends the process by
    // System.exit (with the code) or after a fatal error; null: none given.
    // The VM takes one of each: createVm chains these.
    void(JNICALL* exitHook)(jint) = nullptr;   // a restart on an exit code
    void(JNICALL* abortHook)() = nullptr;      // a restart on a crash
    void(JNICALL* archiveAtExit)(jint) = nullptr;  // the class-data archive written on System.exit
    ArchivePlan archive;  // the class-data archive of this start, when one is kept
    bool mainThrew = false;  // main ended by an uncaught exception
};
