// Working space that a thread keeps from one call to the next.
//
// Not a thread_local object: for one with a destructor the C library
// allocates a record on the thread's first use, and where that allocation
// fails it ends the whole process on the spot, before the dialogue is
// written out. A key of the threads library holds the space instead: the
// first few keys a thread holds need no allocation of their own, the space
// goes when its thread ends, and where there is no memory for it, asking
// for it throws std::bad_alloc as any other allocation does.
#pragma once

#include <pthread.h>

#include <new>

template <class T>
class ThreadScratch {
 public:
  // This thread's space, made on its first call.
  static T& get() {
    static const Key key;
    if (!key.made) throw std::bad_alloc();
    if (void* held = pthread_getspecific(key.key)) return *static_cast<T*>(held);
    T* const space = new T();
    if (pthread_setspecific(key.key, space) != 0) {
      delete space;
      throw std::bad_alloc();
    }
    return *space;
  }

 private:
  // Made once, and never taken down (it has no destructor), so that the
  // program's end does not unmake it while another thread still draws.
  struct Key {
    Key() : made(pthread_key_create(&key, [](void* space) { delete static_cast<T*>(space); }) == 0) {}
    pthread_key_t key;
    bool made;
  };
};
