#include "spike/Prickel.h"

#include <new>

#include "spike/SpikeEditor.h"

namespace {

// The effect's messages to its editor, passed to the editor's own operations.
class EditorLink final : public SpikeEffect::EditorLink {
public:
    explicit EditorLink(SpikeEditor& editor) : editor(editor) {}
    void parameterChanged(int32 index, float value) override { editor.setParameter(index, value); }
    void refreshControls() override { editor.refreshControls(); }

private:
    SpikeEditor& editor;
};

}  // namespace

std::unique_ptr<SpikeEffect> makePrickel() {
    std::unique_ptr<SpikeEffect> effect(new (std::nothrow) SpikeEffect());
    if (!effect) return nullptr;
    // The effect owns the editor from here; without one the plug-in works without a window.
    std::unique_ptr<SpikeEditor> editor(new (std::nothrow) SpikeEditor(effect.get()));
    if (!editor) return effect;
    std::unique_ptr<EditorLink> link(new (std::nothrow) EditorLink(*editor));
    if (!link) return effect;
    effect->setEditor(std::move(editor));
    effect->setEditorLink(std::move(link));
    return effect;
}
