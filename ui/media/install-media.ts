// Hands the image pipeline and the spell checker to the seams that wait for them: the editor's
// paste chain and the properties panel's image saver.

import { setImagePaste } from '../editor/paste';
import { imagePaste } from './paste';

export function installMedia() {
  setImagePaste(imagePaste);
}
