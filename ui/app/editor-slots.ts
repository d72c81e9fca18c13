// Hands the editor the features' parts it shows: the properties block, the broken-link marks,
// the media viewer, the pull hint and the opening of a followed link. Called once as the app
// starts, before the editor pane mounts and builds its first note.

import { editorSlots } from '../editor/host/slots';
import { linkOpener } from '../editor/link-following';
import { propertiesBlockFor } from '../properties/install';
import { siteBrokenLinkMarks } from '../links/broken-links';
import MediaViewer from '../media/MediaViewer.svelte';
import { mediaBytesOf, openFile } from '../vault/entries';
import PullHint from '../git/PullHint.svelte';
import { pullHintShown } from '../git/remote.svelte';

export function installEditorSlots() {
  editorSlots.propertiesBlock = propertiesBlockFor;
  editorSlots.brokenLinkMarks = siteBrokenLinkMarks;
  editorSlots.mediaViewer = { view: MediaViewer, bytesOf: mediaBytesOf };
  editorSlots.pullHint = { view: PullHint, shown: pullHintShown };
  linkOpener.openFile = (path) => openFile(path);
}
