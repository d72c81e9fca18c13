import './styles/app.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { beforeMount } from './core/boot';

beforeMount();
mount(App, { target: document.getElementById('app')! });
