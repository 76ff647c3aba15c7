/* Built against the installed header and library through pkg-config alone:
 * a thread hands a value back to the main thread through a mutex and a
 * condition. */
#include <stdio.h>
#include <ulmtavothreads.h>

struct box
{
    void *mutex;
    void *cond;
    int value;
    void *self;
};

static void *worker(void *arg)
{
    struct box *b = arg;
    ulm_tavo_mutex_lock(b->mutex);
    b->self = ulm_tavo_thread_self();
    b->value = 42;
    ulm_tavo_cond_signal(b->cond);
    ulm_tavo_mutex_unlock(b->mutex);
    return NULL;
}

int main(void)
{
    struct box b = {ulm_tavo_mutex_new(), ulm_tavo_cond_new(), 0, NULL};
    void *handle;
    int ok;

    ulm_tavo_thread_init(NULL);
    handle = ulm_tavo_thread_create_full(worker, &b, 0, 1, 0, G_THREAD_PRIORITY_NORMAL, NULL);
    ulm_tavo_mutex_lock(b.mutex);
    while (b.value == 0)
        ulm_tavo_cond_wait(b.cond, b.mutex);
    ok = b.value == 42 && b.self == handle && handle != ulm_tavo_thread_self();
    ulm_tavo_mutex_unlock(b.mutex);

    ulm_tavo_cond_free(b.cond);
    ulm_tavo_mutex_free(b.mutex);
    if (!ok)
        fprintf(stderr, "ulmtavothreads: the thread's value or handle is wrong\n");
    return ok ? 0 : 1;
}
