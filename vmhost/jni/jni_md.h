#ifndef KESTO_JNI_MD_H
#define KESTO_JNI_MD_H
/* Machine-dependent JNI types for 32-bit Windows, for use with the JDK's own
   jni.h: the JNI calling convention is __stdcall there. */

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
