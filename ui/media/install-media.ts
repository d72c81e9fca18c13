// Hands the image pipeline and the spell checker to the seams that wait for them: the editor's
// paste chain and the properties panel's image saver.

import { setImagePaste } from '../editor/paste';
import { spelling } from '../editor/context-menu';
import { misspellingAt, refreshSpelling } from '../editor/spellcheck';
import { propertiesHooks } from '../properties/context';
import { saveFieldImage } from './fieldImage';
import { imagePaste } from './paste';

export function installMedia() {
  setImagePaste(imagePaste);
  spelling.misspellingAt = misspellingAt;
  spelling.refresh = refreshSpelling;
  propertiesHooks.saveFieldImage = async (key, file) => {
    const saved = await saveFieldImage(key, file);
    return saved ? { link: saved.path, description: saved.alt, descriptionKey: saved.altKey } : null;
  };
}
