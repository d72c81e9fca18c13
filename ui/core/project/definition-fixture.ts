// A collection definition for tests: every field as a plain collection of single-file Markdown
// notes has it, so a test names only the fields it is about.

import type { CollectionDefinition } from './entries';

export function collectionDefinition(over: Partial<CollectionDefinition> = {}): CollectionDefinition {
  return {
    id: 'x',
    name: 'X',
    folder: '',
    fileOrganization: 'file',
    indexFileName: 'index',
    linkBasePath: '',
    enabled: true,
    titleField: 'title',
    dateField: '',
    descriptionField: '',
    tagsField: '',
    draftField: 'draft',
    imageField: '',
    altField: '',
    orderField: '',
    categoryField: '',
    modifiedField: '',
    keywordField: '',
    slugField: '',
    hasDraftStatus: true,
    draftLogic: 'true-draft',
    draftValues: null,
    draftMissing: 'published',
    imageFolder: '',
    imagePathStyle: '',
    useFilenameAsTitle: false,
    extension: 'md',
    template: '',
    routed: false,
    ...over,
  };
}
