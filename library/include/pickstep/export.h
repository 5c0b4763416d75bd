/* PICKSTEP_API marks what libpickstep offers to the programs that link it;
 * everything else in the library stays inside it. Plain C89, as capi.h is. */
#ifndef PICKSTEP_EXPORT_H
#define PICKSTEP_EXPORT_H

#if defined(_WIN32)
#if defined(PICKSTEP_BUILDING_LIBRARY)
#define PICKSTEP_API __declspec(dllexport)
#elif defined(PICKSTEP_STATIC)
/* Linked from the store's static libraries (the tests): nothing to import. */
#define PICKSTEP_API
#else
#define PICKSTEP_API __declspec(dllimport)
#endif
#else
#define PICKSTEP_API __attribute__((visibility("default")))
#endif

#endif /* PICKSTEP_EXPORT_H */
