/* Mutexes, condition variables and threads for the sound synthesis layer,
 * on the sound server's thread library.
 *
 * Every handle is an opaque pointer. Mutexes and conditions are freed by
 * their free function; threads live for the rest of the process:
 *
 *     void *m = ulm_tavo_mutex_new();
 *     ulm_tavo_mutex_lock(m);
 *     ...
 *     ulm_tavo_mutex_unlock(m);
 *     ulm_tavo_mutex_free(m);
 *
 * All functions may be called from any thread. Apart from the free
 * functions, which accept NULL, they require valid handles.
 */
#ifndef ULMTAVOTHREADS_H
#define ULMTAVOTHREADS_H

#include <glib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* GTimeVal and GThreadPriority are what the layer passes, deprecated or not. */
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

/* A new unlocked mutex; free with ulm_tavo_mutex_free(). Never NULL. */
void *ulm_tavo_mutex_new(void);
/* Destroys an unlocked mutex; NULL does nothing. */
void ulm_tavo_mutex_free(void *mutex);
void ulm_tavo_mutex_lock(void *mutex);
/* 1 when the mutex was free and is now held by the caller, else 0. */
int ulm_tavo_mutex_trylock(void *mutex);
void ulm_tavo_mutex_unlock(void *mutex);

/* A new condition variable; free with ulm_tavo_cond_free(). Never NULL. */
void *ulm_tavo_cond_new(void);
/* Destroys a condition no thread waits on; NULL does nothing. */
void ulm_tavo_cond_free(void *cond);
void ulm_tavo_cond_signal(void *cond);
void ulm_tavo_cond_broadcast(void *cond);
/* The caller holds mutex; it is released while waiting and held again on
 * return. Wake-ups may be spurious. */
void ulm_tavo_cond_wait(void *cond, void *mutex);
/* Not supported: reports a failed assertion and aborts the process. */
void ulm_tavo_cond_timed_wait(void *cond, void *mutex, GTimeVal *end_time);

/* Does nothing; its argument is not used. */
void ulm_tavo_thread_init(void *unused);
/* The calling thread's handle: the one ulm_tavo_thread_create_full()
 * returned for it, or one handle shared by every other thread (the main
 * thread among them). */
void *ulm_tavo_thread_self(void);
/* Starts a thread running func(data) and returns its handle, never NULL.
 * stack_size, joinable, bound and priority are ignored and *error is never
 * written. The thread is never joined or freed. */
void *ulm_tavo_thread_create_full(void *(*func)(void *), void *data, unsigned long stack_size,
                                  int joinable, int bound, GThreadPriority priority,
                                  GError **error);

G_GNUC_END_IGNORE_DEPRECATIONS

#ifdef __cplusplus
}
#endif

#endif
