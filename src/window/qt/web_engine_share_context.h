// The OpenGL context through which Qt WebEngine shares its pictures with the
// window. Qt WebEngine makes one as the application object is made, which loads
// the whole GL driver (with Mesa's software renderer, LLVM: about 50 MiB) into a
// program that may spend the whole session in the notification area without
// ever showing a page. Naming a context of our own first keeps Qt from making
// one; it is made only when the first web engine object is.
#pragma once

namespace pricelet {

// Before the application object exists.
void ReserveWebEngineShareContext();
// Before the first web engine object; does nothing the second time.
void CreateWebEngineShareContext();

}  // namespace pricelet
