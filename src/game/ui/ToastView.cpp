#include "game/ui/ToastView.h"

namespace longhaul {

void ToastView::Show() {
    if (text && entry) text->text = entry->message;
    StopAutoDestroy();
    timer_ = StartCoroutine(DestroyAfterLifetime());
}

void ToastView::StopAutoDestroy() {
    if (timer_.IsRunning()) StopCoroutine(timer_);
    timer_ = Coroutine();
}

IEnumerator ToastView::DestroyAfterLifetime() {
    co_yield WaitForSeconds(kLifetimeSeconds);
    Object::Destroy(gameObject());
}

// The entry is handed over by the view that makes the widget, not authored.
ENGINE_REFLECT_DEFINE(ToastView, "ToastView", Base<MonoBehaviour>(), Field("text", &ToastView::text),
                      Field("owner", &ToastView::owner));

}  // namespace longhaul
