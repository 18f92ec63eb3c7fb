#include "trigger/plugin/Drumlet2.h"

#include <new>

#include "trigger/editor/TriggerEditor.h"

namespace {

// The effect's messages to its editor, passed to the editor's own operations.
class EditorLink final : public TriggerEffect::EditorLink {
public:
    explicit EditorLink(TriggerEditor& editor) : editor(editor) {}
    void parameterChanged(int32 index, float value) override { editor.setParameter(index, value); }
    void refreshControls() override { editor.refreshControls(); }

private:
    TriggerEditor& editor;
};

}  // namespace

std::unique_ptr<TriggerEffect> makeDrumlet2() {
    std::unique_ptr<TriggerEffect> effect(new (std::nothrow) TriggerEffect());
    if (!effect) return nullptr;
    // The effect owns the editor from here; without one the plug-in works without a window.
    std::unique_ptr<TriggerEditor> editor(new (std::nothrow) TriggerEditor(effect.get()));
    if (!editor) return effect;
    std::unique_ptr<EditorLink> link(new (std::nothrow) EditorLink(*editor));
    if (!link) return effect;
    effect->setEditor(std::move(editor));
    effect->setEditorLink(std::move(link));
    return effect;
}
